# SPDX-License-Identifier: MIT
# Writes the bare form: the console's form file with each of its own widget classes replaced by
# the Qt class it extends, so that uic builds the same controls, places, captions and fonts out of
# Qt's classes alone.
#   cmake -DFORM=monitorfrm.ui -DOUT=bareform.ui -P bareform.cmake
file(READ ${FORM} ui)
string(REGEX MATCHALL "<customwidget>[^\n]*</customwidget>" customs "${ui}")
foreach(custom IN LISTS customs)
    string(REGEX REPLACE ".*<class>([^<]+)</class>.*" "\\1" class "${custom}")
    string(REGEX REPLACE ".*<extends>([^<]+)</extends>.*" "\\1" base "${custom}")
    string(REPLACE "class=\"${class}\"" "class=\"${base}\"" ui "${ui}")
endforeach()
string(REGEX REPLACE "<customwidgets>.*</customwidgets>" "" ui "${ui}")
if(ui MATCHES "pelx::")
    message(FATAL_ERROR "${FORM}: a class of the console's own is left in the bare form")
endif()
file(WRITE ${OUT}.new "${ui}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
