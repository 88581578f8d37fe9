# SPDX-License-Identifier: MIT
# Writes BindForm() for the tests: every control the form header UI declares (uic's
# "    Type *Name;" members) found in a built window by its object name, so that tests read the
# window's own controls while the window keeps its form private.
#   cmake -DUI=ui_monitorfrm.h -DOUT=formbinding.cpp -P bindform.cmake
file(STRINGS ${UI} members REGEX "^    [A-Za-z_][A-Za-z0-9_:]* \\*[A-Za-z_][A-Za-z0-9_]*;$")
if(NOT members)
    message(FATAL_ERROR "No controls declared in ${UI}")
endif()
set(bind "")
set(check "")
foreach(member IN LISTS members)
    string(REGEX REPLACE "^    ([^ ]+) \\*([^;]+);$" "\\1;\\2" fields "${member}")
    list(GET fields 0 type)
    list(GET fields 1 name)
    string(APPEND bind "    ui.${name} = window.findChild<${type} *>(QStringLiteral(\"${name}\"));\n")
    string(APPEND check "    if (!ui.${name})\n        missing << QStringLiteral(\"${name}\");\n")
endforeach()
set(text "// Generated from ${UI} by bindform.cmake; do not edit.
#include \"formbinding.h\"

Ui::Monitorfrm BindForm(QWidget &window)
{
    Ui::Monitorfrm ui;
${bind}    return ui;
}

QStringList UnboundControls(const Ui::Monitorfrm &ui)
{
    QStringList missing;
${check}    return missing;
}
")
# Rewritten only when it changes, so that the tests are not rebuilt for nothing.
if(EXISTS ${OUT})
    file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
    file(WRITE ${OUT} "${text}")
endif()
