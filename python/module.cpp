// SPDX-License-Identifier: MIT
// pelx._pelx: the Python module's native part. The pelx package (pelx/__init__.py) builds the
// Board users see on the Connection here; the waiting, the verdicts and every message are the
// same C++ as the command line's. Each call hands its work to the port's thread with the GIL
// released and looks at Python's signals meanwhile, so Ctrl+C ends a wait at once.

#include "connection.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <QCoreApplication>

#include <clocale>
#include <exception>
#include <map>
#include <optional>
#include <string>

namespace py = pybind11;
using pelx::python::Connection;
using pelx::python::Failure;

namespace {

// Qt delivers events only with an application object. A script that has one of its own (a Qt
// GUI) keeps it; otherwise one is made, once, and kept. Qt sets the C locale from the
// environment when it makes one, which would change how the script's C libraries print
// numbers: the locale is put back as it was.
void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "pelx";
    static char *argv[] = {name, nullptr};
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    new QCoreApplication(argc, argv);
    std::setlocale(LC_ALL, locale.c_str());
}

// Called every few milliseconds while a call waits, on the calling thread: runs Python's
// signal handlers there, so that Ctrl+C raises KeyboardInterrupt in the waiting call.
bool pythonSignalled()
{
    const py::gil_scoped_acquire locked;
    return PyErr_CheckSignals() != 0;
}

QString text(const std::string &s)
{
    return QString::fromStdString(s);
}

py::bytes bytesOf(const QByteArray &b)
{
    return {b.constData(), static_cast<size_t>(b.size())};
}

// Runs `work` (no Python inside) with the GIL released. When a signal handler raised during
// the wait, its exception (KeyboardInterrupt) wins over the interrupted operation's failure,
// whose message is added to it as a note.
template <class Work> auto waiting(Work &&work) -> decltype(work())
{
    using Result = decltype(work());
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> result;
    {
        const py::gil_scoped_release unlocked;
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                result = true;
            } else {
                result = work();
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (PyErr_Occurred()) {
        py::error_already_set raised;
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const Failure &f) {
            raised.value().attr("add_note")(f.what());
        } catch (...) {
        }
        throw raised;
    }
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<Result>)
        return std::move(*result);
}

// pelx.Error and its subclasses, from the package's own module of them.
py::object errorClass(Failure::Kind kind)
{
    const py::module_ errors = py::module_::import("pelx._errors");
    switch (kind) {
    case Failure::Kind::NoAnswer:
        return errors.attr("NoAnswer");
    case Failure::Kind::WrongAnswer:
        return errors.attr("WrongAnswer");
    case Failure::Kind::Refused:
        return errors.attr("Refused");
    case Failure::Kind::PortError:
        return errors.attr("PortError");
    case Failure::Kind::Other:
    case Failure::Kind::Interrupted:
        break;
    }
    return errors.attr("Error");
}

void raiseFailure(const Failure &f)
{
    const QByteArray &b = f.bytes();
    py::object error = errorClass(f.kind())(py::str(f.what()), f.status(),
                                            py::bytes(b.constData(), static_cast<size_t>(b.size())));
    PyErr_SetObject(error.get_type().ptr(), error.ptr());
}

} // namespace

PYBIND11_MODULE(_pelx, m)
{
    m.doc() = "The native part of pelx: the port, the request/answer layer and the board's "
              "verified operations, shared with the command line pelx. Use the pelx package.";
    m.attr("__version__") = PELX_VERSION;

    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p)
                std::rethrow_exception(p);
        } catch (const Failure &f) {
            raiseFailure(f);
        }
    });

    py::class_<Connection>(m, "Connection", "One open port; see pelx.Board.")
        .def(py::init([](const std::string &port, int id, std::optional<int> timeoutMs,
                         int retries) {
                 ensureApplication();
                 Connection::Options options{text(port), id, std::nullopt, retries};
                 if (timeoutMs)
                     options.timeout = std::chrono::milliseconds(*timeoutMs);
                 return waiting([&] { return std::make_unique<Connection>(options, pythonSignalled); });
             }),
             py::arg("port"), py::arg("id"), py::arg("timeout_ms"), py::arg("retries"))
        .def("close", [](Connection &c) { waiting([&] { c.close(); }); })
        .def_property_readonly("closed", [](const Connection &c) { return !c.isOpen(); })
        .def("move",
             [](Connection &c, const std::string &motion) {
                 static const std::map<std::string, Connection::Motion> kMotions = {
                     {"run", Connection::Motion::Run},
                     {"stop", Connection::Motion::Stop},
                     {"forward", Connection::Motion::Forward},
                     {"reverse", Connection::Motion::Reverse}};
                 return bytesOf(waiting([&] { return c.move(kMotions.at(motion)); }));
             })
        .def("set_output",
             [](Connection &c, const std::string &output, bool on) {
                 static const std::map<std::string, int> kOutputs = {
                     {"led", 0}, {"oc1", 1}, {"oc2", 2}, {"oc3", 3}};
                 return bytesOf(waiting([&] { return c.setOutput(kOutputs.at(output), on); }));
             })
        .def("query_done", [](Connection &c) { return bytesOf(waiting([&] { return c.queryDone(); })); })
        .def_property_readonly("device",
                               [](const Connection &c) { return c.device().toStdString(); })
        .def_property_readonly("id", &Connection::id)
        .def_property_readonly("timeout_ms",
                               [](const Connection &c) { return c.timeout().count(); })
        .def_property_readonly("retries", &Connection::retries);
}
