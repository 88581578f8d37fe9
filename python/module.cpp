// SPDX-License-Identifier: MIT
// pelx._pelx: the Python module's native part. The package pelx (pelx/_board.py) builds the
// Board users see on the BoardPort here; the waiting, the verdicts and every message are the
// same C++ as the command line's. Each call hands its work to the port's thread with the GIL
// released and runs Python's signal handlers meanwhile, so Ctrl+C ends a wait at once.

#include "boardport.h"

#include "parameterfile.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <QCoreApplication>
#include <QRegularExpression>

#include <clocale>
#include <cmath>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;
using pelx::python::BoardPort;
using pelx::python::Failure;

namespace {

// Qt delivers events only with an application object. A script that has one of its own (a Qt
// GUI) keeps it; otherwise one is made, once, and kept. Qt sets the C locale from the
// environment when it makes one, which would change how the script's C libraries read and
// print numbers: the locale is put back as it was.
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

// The notices of a call that succeeded, as Python warnings.
void warnNotices(const BoardPort &c)
{
    for (const QString &notice : c.notices())
        PyErr_WarnEx(PyExc_UserWarning, notice.toUtf8().constData(), 2);
}

// A call of `c` that waits for the board, its result, and its notices warned.
template <class Work> auto operation(BoardPort &c, Work &&work)
{
    auto result = waiting(std::forward<Work>(work));
    warnNotices(c);
    return result;
}

// The parameters with the parameter file's keys, in its order: whole numbers as ints, the step
// angle in degrees, the direction by its word.
py::dict parametersDict(const pelx::ParameterValues &values)
{
    py::dict d;
    for (const pelx::ParameterKey key : pelx::AllParameterKeys()) {
        const py::str name(pelx::KeyName(key).toStdString());
        const double v = pelx::Value(values, key);
        if (key == pelx::ParameterKey::Direction)
            d[name] = pelx::ValueText(values, key).toStdString();
        else if (key == pelx::ParameterKey::StepAngle || v != std::floor(v))
            d[name] = v;
        else
            d[name] = static_cast<long long>(v);
    }
    return d;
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

// Raises `f` as its pelx.Error. Each message names the board's ID: where pelx's own words do
// not (a port that cannot be opened, a value out of range), it is added.
void raiseFailure(const Failure &f)
{
    QString message = QString::fromStdString(f.what());
    static const QRegularExpression namesId(QStringLiteral("\\bIDs? \\d"));
    if (f.id() && !message.contains(namesId))
        message += QStringLiteral(" (ID %1)").arg(*f.id());
    const py::object id = f.id() ? py::object(py::int_(*f.id())) : py::object(py::none());
    const py::object error =
        errorClass(f.kind())(py::str(message.toStdString()), f.status(), bytesOf(f.bytes()), id);
    PyErr_SetObject(reinterpret_cast<PyObject *>(Py_TYPE(error.ptr())), error.ptr());
}

// What one ID of a scan showed, each step as (kind, parameters or None, message): "found"
// with the block, or "silent", "other_id", "incomplete", "clash", "disagree", "slow" (a board
// asked before that answered only now) with pelx's message.
py::list scanSteps(const QList<pelx::ScanStep> &steps)
{
    using Kind = pelx::ScanStep::Kind;
    static const std::map<Kind, const char *> kKinds = {
        {Kind::Silent, "silent"},    {Kind::Found, "found"},
        {Kind::OtherId, "other_id"}, {Kind::Incomplete, "incomplete"},
        {Kind::Clash, "clash"},      {Kind::Disagree, "disagree"},
        {Kind::Slow, "slow"},        {Kind::Stopped, "stopped"}};
    py::list list;
    for (const pelx::ScanStep &step : steps)
        list.append(py::make_tuple(kKinds.at(step.kind),
                                   step.kind == Kind::Found
                                       ? py::object(parametersDict(step.values))
                                       : py::object(py::none()),
                                   step.message.toStdString()));
    return list;
}

void bindOperations(py::class_<BoardPort> &port)
{
    port.def("move",
             [](BoardPort &c, const std::string &m) {
                 return bytesOf(operation(c, [&] { return c.move(text(m)); }));
             })
        .def("query_done",
             [](BoardPort &c) { return bytesOf(operation(c, [&] { return c.queryDone(); })); })
        .def("set_output",
             [](BoardPort &c, const std::string &output, bool on) {
                 return bytesOf(operation(c, [&] { return c.setOutput(text(output), on); }));
             })
        .def("read_inputs",
             [](BoardPort &c) {
                 const pelx::InputStates s = operation(c, [&] { return c.readInputs(); });
                 return py::make_tuple(s.in3, s.in4, s.i1, s.i2);
             })
        .def("read_parameters",
             [](BoardPort &c) {
                 return parametersDict(operation(c, [&] { return c.readParameters(); }));
             })
        .def("set",
             [](BoardPort &c, const py::list &given, bool save) {
                 QList<std::pair<QString, pelx::GivenValue>> values;
                 for (const py::handle item : given) {
                     const auto pair = item.cast<py::tuple>();
                     const py::object value = pair[1];
                     values.append({text(pair[0].cast<std::string>()),
                                    py::isinstance<py::str>(value)
                                        ? pelx::GivenValue(text(value.cast<std::string>()))
                                        : pelx::GivenValue(value.cast<double>())});
                 }
                 return parametersDict(operation(c, [&] { return c.set(values, save); }));
             })
        .def("backup",
             [](BoardPort &c, const std::string &path) {
                 return parametersDict(operation(c, [&] { return c.backup(text(path)); }));
             })
        .def("restore",
             [](BoardPort &c, const std::string &path, bool save, bool withId) {
                 return parametersDict(
                     operation(c, [&] { return c.restore(text(path), save, withId); }));
             })
        .def("read_id", [](BoardPort &c) { return operation(c, [&] { return c.readId(); }); })
        .def("set_id",
             [](BoardPort &c, int newId, bool force) {
                 return operation(c, [&] { return c.setId(newId, force); });
             })
        .def("begin_scan",
             [](BoardPort &c, const std::vector<int> &ids) {
                 const QList<int> asked = waiting([&] {
                     return c.beginScan({ids.begin(), ids.end()});
                 });
                 return std::vector<int>(asked.begin(), asked.end());
             })
        .def("scan_id",
             [](BoardPort &c, int id) {
                 return scanSteps(operation(c, [&] { return c.scanId(id); }));
             })
        .def("end_scan", [](BoardPort &c) { waiting([&] { c.endScan(); }); });
}

} // namespace

PYBIND11_MODULE(_pelx, m)
{
    m.doc() = "The native part of pelx: the port, the request/answer layer and the board's "
              "verified operations, shared with the command line pelx. Use the package pelx.";
    m.attr("__version__") = PELX_VERSION;

    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p)
                std::rethrow_exception(p);
        } catch (const Failure &f) {
            raiseFailure(f);
        }
    });

    py::class_<BoardPort> boardPort(m, "BoardPort", "One open port; see pelx.Board.");
    boardPort
        .def(py::init(
                 [](const std::string &port, int id, std::optional<int> timeoutMs, int retries) {
                     ensureApplication();
                     BoardPort::Options options{text(port), id, std::nullopt, retries};
                     if (timeoutMs)
                         options.timeout = std::chrono::milliseconds(*timeoutMs);
                     return waiting(
                         [&] { return std::make_unique<BoardPort>(options, pythonSignalled); });
                 }),
             py::arg("port"), py::arg("id"), py::arg("timeout_ms"), py::arg("retries"))
        .def("close", [](BoardPort &c) { waiting([&] { c.close(); }); })
        .def_property_readonly("closed", [](const BoardPort &c) { return !c.isOpen(); })
        .def_property_readonly("device",
                               [](const BoardPort &c) { return c.device().toStdString(); })
        .def_property("id", &BoardPort::id,
                      [](BoardPort &c, int id) { waiting([&] { c.setAddress(id); }); })
        .def_property_readonly("timeout_ms", [](const BoardPort &c) { return c.timeout().count(); })
        .def_property_readonly("retries", &BoardPort::retries)
        .def_property_readonly("retries_taken", &BoardPort::retriesTaken);
    bindOperations(boardPort);
}
