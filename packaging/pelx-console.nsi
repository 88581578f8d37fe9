; SPDX-License-Identifier: MIT
; The Windows installer: the program folder of the zip in a folder of the product's own, a
; Start-menu shortcut, an uninstaller listed among the installed programs and, as an option,
; pelx on the user's PATH. For all users (administrators; Program Files) or for the current user
; alone (no administrator; %LOCALAPPDATA%\Programs). Simplified Chinese, English on an English
; system. Silent with /S; /AllUsers or /CurrentUser choose the mode, /D=<folder> the place,
; /PATH adds pelx to the PATH.
; The uninstaller deletes by name what the install wrote (files.nsh, one list for both), then
; each folder only if it is empty: files that were there before, or were put there since, stay.
; An upgrade installs into the folder of the install before (its InstallLocation), unless /D
; names another, and deletes the files that install listed (installed-files.txt) and this one
; does not ship. Neither the installer nor the uninstaller changes anything while a program of
; the folder runs: they ask for it to be closed, or, silent, exit with 3.
; The PATH and those checks are the work of pelx-setup.exe, which runs from the temporary
; plug-in folder: this script's strings end at 1,024 characters, and a PATH may be far longer.
; scripts/build-windows.sh runs makensis with -DPRODUCT, -DVERSION, -DVERSION4, -DSOURCE (the
; program folder), -DPROGRAM (the program file's name), -DFILES (the list of its files for this
; script), -DFILE_LIST (the same list as text, one path a line), -DSETUP_TOOL (pelx-setup.exe),
; -DICON, -DOUTFILE and, to sign, -DSIGN (the command that signs the file %1).
; A 64-bit installer for a 64-bit program; it also runs where no 32-bit layer is installed.
Target amd64-unicode
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\PELX-RS485-Console"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
; An installer or uninstaller started without /AllUsers or /CurrentUser takes the mode of the
; install before, and an installer its folder.
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!ifdef SIGN
!finalize '${SIGN}'
!uninstfinalize '${SIGN}'
!endif

; The installer's own manifest: Windows 10 and 11, paths past 260 characters, and sharp text on
; every monitor.
ManifestSupportedOS Win10
ManifestLongPathAware true
ManifestDPIAware true
ManifestDPIAwareness "PerMonitorV2,System"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=2052 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "FileDescription" "${PRODUCT} ${VERSION} 安装程序"
VIAddVersionKey /LANG=2052 "CompanyName" "PELX"
VIAddVersionKey /LANG=2052 "LegalCopyright" "Copyright © 2026 PELX console maintainers, MIT licence"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE FolderChosen
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one shown where the system's is neither.
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

LangString SectionProgram ${LANG_SIMPCHINESE} "程序"
LangString SectionProgram ${LANG_ENGLISH} "Program"
LangString SectionPath ${LANG_SIMPCHINESE} "将 pelx 命令加入 PATH"
LangString SectionPath ${LANG_ENGLISH} "Add the pelx command to the PATH"
LangString PathAbout ${LANG_SIMPCHINESE} "在命令提示符中直接输入 pelx 即可使用命令行工具（当前用户的 PATH）。"
LangString PathAbout ${LANG_ENGLISH} "Lets pelx be typed at any command prompt (the current user's PATH)."
LangString Running ${LANG_SIMPCHINESE} "${PRODUCT} 或 pelx 正在从 $INSTDIR 运行。请先关闭它，然后点击“重试”；点击“取消”则什么也不更改。"
LangString Running ${LANG_ENGLISH} "${PRODUCT} or pelx is running from $INSTDIR. Close it, then click Retry; Cancel changes nothing."
LangString PathFailed ${LANG_SIMPCHINESE} "无法将 $INSTDIR 加入当前用户的 PATH。"
LangString PathFailed ${LANG_ENGLISH} "Could not add $INSTDIR to the current user's PATH."
LangString PathNotRemoved ${LANG_SIMPCHINESE} "无法从当前用户的 PATH 中删除 $INSTDIR。"
LangString PathNotRemoved ${LANG_ENGLISH} "Could not take $INSTDIR off the current user's PATH."

Var ChosenDir ; a folder given with /D, which the install mode must not replace

!define EXIT_RUNNING 3 ; a program of the folder runs: nothing was changed
!define EXIT_PATH 4    ; installed, but the PATH could not be changed

; The helper and the list of files, in the temporary plug-in folder of the installer or the
; uninstaller.
!macro PelxHelpers
    InitPluginsDir
    File "/oname=$PLUGINSDIR\pelx-setup.exe" "${SETUP_TOOL}"
    File "/oname=$PLUGINSDIR\files.txt" "${FILE_LIST}"
!macroend

; Returns only once no file of $INSTDIR that this version or the one before installed is in use:
; asks for the program to be closed, again until it is, and quits when it is not, changing
; nothing; silently it quits at once with EXIT_RUNNING.
!macro PelxNotRunning un
Function ${un}PelxNotRunning
    ${Do}
        ExecWait '"$PLUGINSDIR\pelx-setup.exe" in-use "$INSTDIR" "$PLUGINSDIR\files.txt" "$INSTDIR\installed-files.txt"' $0
        ${If} $0 != 1
            Return
        ${EndIf}
        ${If} ${Silent}
            SetErrorLevel ${EXIT_RUNNING}
        ${Else}
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(Running)" IDRETRY retry
        ${EndIf}
        !if "${un}" == "un."
            Call un.PelxRemoveCopy
        !endif
        Quit
        retry:
    ${Loop}
FunctionEnd
!macroend
; The uninstaller runs from a copy of itself in a temporary folder, which it cannot delete while
; it runs and which Windows would delete only at a restart that may need an administrator: a
; hidden command deletes the copy and its folder once it has ended, whether it uninstalled or not.
Function un.PelxRemoveCopy
    ${If} "$EXEDIR" != "$INSTDIR"
        ${GetFileName} "$EXEDIR" $1
        StrCpy $1 $1 4
        ${If} $1 == "~nsu"
            ExecShell "" "$SYSDIR\cmd.exe" '/d /c ping -n 3 127.0.0.1 >nul & del /f /q "$EXEPATH" & rmdir "$EXEDIR"' SW_HIDE
        ${EndIf}
    ${EndIf}
FunctionEnd

!insertmacro PelxNotRunning ""
!insertmacro PelxNotRunning "un."

Function un.onInit
    SetRegView 64
    !insertmacro MULTIUSER_UNINIT
    !insertmacro PelxHelpers
    Call un.PelxNotRunning
FunctionEnd

; The files of the program folder, by name; the install section writes them and the uninstall
; section deletes them, from the same list.
!macro PelxFile dir path
    !ifdef __UNINSTALL__
        Delete "$INSTDIR\${path}"
    !else
        SetOutPath "$INSTDIR\${dir}"
        File "${SOURCE}\${path}"
    !endif
!macroend
; A folder of the list, after all its files: removed only when nothing else is in it.
!macro PelxFolder dir
    !ifdef __UNINSTALL__
        RMDir "$INSTDIR\${dir}"
    !endif
!macroend

Section "$(SectionProgram)" SecProgram
    SectionIn RO
    ; A folder of the product's own, whatever folder was chosen: the uninstaller may then remove
    ; the folder once it has deleted its files.
    ${GetFileName} "$INSTDIR" $0
    ${If} $0 != "${PRODUCT}"
        StrCpy $INSTDIR "$INSTDIR\${PRODUCT}"
    ${EndIf}
    ; An upgrade: the files of the version before that this one no longer ships go first.
    ExecWait '"$PLUGINSDIR\pelx-setup.exe" prune "$INSTDIR" "$INSTDIR\installed-files.txt" "$PLUGINSDIR\files.txt"'
    !include "${FILES}"
    SetOutPath "$INSTDIR"
    File "/oname=installed-files.txt" "${FILE_LIST}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "PELX"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section /o "$(SectionPath)" SecPath
    ; 0: added, 1: already there (the user's own entry, which the uninstaller leaves).
    ExecWait '"$PLUGINSDIR\pelx-setup.exe" path-add "$INSTDIR"' $0
    ${If} $0 == 0
        WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "AddedToPath" 1
    ${ElseIf} $0 != 1
        DetailPrint "$(PathFailed)"
        MessageBox MB_OK|MB_ICONEXCLAMATION "$(PathFailed)" /SD IDOK
        SetErrorLevel ${EXIT_PATH}
    ${EndIf}
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} "$(PathAbout)"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; After the sections, which it names.
Function .onInit
    SetRegView 64
    StrCpy $ChosenDir $INSTDIR
    !insertmacro MULTIUSER_INIT
    ${If} $ChosenDir != ""
        StrCpy $INSTDIR $ChosenDir
    ${EndIf}
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/PATH" $1
    ${IfNot} ${Errors}
        SectionSetFlags ${SecPath} ${SF_SELECTED}
    ${EndIf}
    !insertmacro PelxHelpers
    ${If} ${Silent}
        Call PelxNotRunning
    ${EndIf}
FunctionEnd

; The folder is known once its page is left: whatever runs from it is closed before anything is
; written.
Function FolderChosen
    Call PelxNotRunning
FunctionEnd

Section "Uninstall"
    !include "${FILES}"
    Delete "$INSTDIR\installed-files.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    ReadRegDWORD $0 SHCTX "${UNINSTALL_KEY}" "AddedToPath"
    ${If} $0 = 1
        ExecWait '"$PLUGINSDIR\pelx-setup.exe" path-remove "$INSTDIR"' $1
        ${If} $1 != 0
            DetailPrint "$(PathNotRemoved)"
            MessageBox MB_OK|MB_ICONEXCLAMATION "$(PathNotRemoved)" /SD IDOK
        ${EndIf}
    ${EndIf}
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    Call un.PelxRemoveCopy
SectionEnd
