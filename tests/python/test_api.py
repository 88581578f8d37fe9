# SPDX-License-Identifier: MIT
"""The module as an editor and help() see it: every public name documented, and the stub
(__init__.pyi) naming what the module has, with the same arguments."""

import ast
import inspect
import pathlib

import pelx
import pelx.testing

STUB = ast.parse((pathlib.Path(pelx.__file__).parent / "__init__.pyi").read_text())


def stub_classes():
    return {node.name: node for node in STUB.body if isinstance(node, ast.ClassDef)}


def public(cls):
    return {name for name, value in vars(cls).items()
            if not name.startswith("_") or name in ("__init__", "__enter__", "__exit__")}


def test_the_stub_names_what_the_module_has():
    names = {node.name for node in STUB.body if isinstance(node, ast.ClassDef)}
    names |= {node.target.id for node in STUB.body if isinstance(node, ast.AnnAssign)}
    assert names == set(pelx.__all__)
    assert pelx.__version__ == "1.00"


def test_the_stub_gives_each_method_its_arguments():
    for name, node in stub_classes().items():
        cls = getattr(pelx, name)
        if issubclass(cls, tuple):  # a named tuple: its fields
            assert [a.target.id for a in node.body] == list(cls._fields)
            continue
        stubbed = {f.name: f for f in node.body if isinstance(f, ast.FunctionDef)}
        for method, function in stubbed.items():
            if isinstance(vars(cls).get(method), property):
                decorators = {ast.unparse(d) for f in node.body if isinstance(f, ast.FunctionDef)
                              and f.name == method for d in f.decorator_list}
                settable = vars(cls)[method].fset is not None
                assert decorators == {"property"} | ({f"{method}.setter"} if settable else set()),\
                    f"{name}.{method}"
                continue
            real = inspect.signature(getattr(cls, method))
            arguments = function.args
            given = [a.arg for a in arguments.posonlyargs + arguments.args]
            if arguments.vararg:
                given.append("*" + arguments.vararg.arg)
            given += [a.arg for a in arguments.kwonlyargs]
            if arguments.kwarg:
                given.append("**" + arguments.kwarg.arg)
            expected = [("*" if p.kind is p.VAR_POSITIONAL else "**" if p.kind is p.VAR_KEYWORD
                         else "") + p.name for p in real.parameters.values()]
            assert given == expected, f"{name}.{method}"
        if name == "Board":
            assert public(cls) == set(stubbed), "Board's methods and the stub's differ"


def test_every_public_name_has_its_manual():
    for name in pelx.__all__[:-1]:
        cls = getattr(pelx, name)
        assert inspect.getdoc(cls), name
        for member in public(cls) - {"__init__", "__enter__", "__exit__"}:
            assert inspect.getdoc(getattr(cls, member)), f"{name}.{member}"
    assert inspect.getdoc(pelx) and inspect.getdoc(pelx.testing.virtual_board)
    assert pelx.Board.__module__ == "pelx" and pelx.NoAnswer.__module__ == "pelx"
