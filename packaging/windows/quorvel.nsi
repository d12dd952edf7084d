; The Windows installer: both programs, a Start-menu entry, "Open with" for .csv logs and an
; uninstaller; for all users (Program Files, needs administrator rights) or for the current
; user only (the user's programs folder, no administrator rights). /AllUsers or /CurrentUser
; choose on the command line, /S installs silently.
; makensis -DVERSION=... -DBUILD=... -DSOURCE=... -DOUTFILE=...
; A 64-bit installer for the 64-bit programs (it also runs where 32-bit support is missing).
Target amd64-unicode
!include "x64.nsh"
!include "FileFunc.nsh"

Name "Quorvel ${VERSION}"
OutFile "${OUTFILE}"
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel"
!define APPLICATION_KEY "Software\Classes\Applications\quorvel.exe"

; For all users where the rights allow it, else for the current user; the user may choose.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "Quorvel"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!include "MultiUser.nsh"
!include "MUI2.nsh"

; The icon, and version information in the installer itself (Properties > Details).
!define MUI_ICON "${BUILD}\quorvel.ico"
!define MUI_UNICON "${BUILD}\quorvel.ico"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "Quorvel"
VIAddVersionKey /LANG=1033 "FileDescription" "Quorvel ${VERSION} installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "CompanyName" "The Quorvel developers"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 the Quorvel developers (MIT licence)"

; The licence, for whom, the folder, the files; a finish page that can start Quorvel.
!insertmacro MUI_PAGE_LICENSE "${SOURCE}\LICENSE"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start Quorvel"
!define MUI_FINISHPAGE_RUN_FUNCTION StartAsTheUser
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The finish page starts Quorvel with the user's own rights, not the installer's (raised to
; install for all users), so that its window takes logs dropped from the user's Explorer: it is
; started through Explorer, which runs as the user.
Function StartAsTheUser
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\quorvel.exe"'
FunctionEnd

Function .onInit
  SetRegView 64
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Quorvel"
  SetOutPath "$INSTDIR"
  File "${BUILD}\quorvel.exe"
  File "${BUILD}\quorvel-convert.exe"
  File "${SOURCE}\examples\track_day.csv"
  File "${BUILD}\README.txt"
  File "${SOURCE}\LICENSE"
  ; The uninstaller beside the programs also tells them that they are installed: their
  ; settings then live in %APPDATA%\quorvel, whatever the rights of a run.
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Quorvel"
  CreateShortcut "$SMPROGRAMS\Quorvel\Quorvel.lnk" "$INSTDIR\quorvel.exe" "" "$INSTDIR\quorvel.exe" 0

  ; "Open with" for .csv: the log is passed as the program's argument (SHCTX: the machine's
  ; or the user's classes, by the install mode).
  WriteRegStr SHCTX "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\quorvel.exe" "%1"'
  ; Several logs opened together reach one start of the program, as its arguments.
  WriteRegStr SHCTX "${APPLICATION_KEY}\shell\open" "MultiSelectModel" "Player"
  WriteRegStr SHCTX "${APPLICATION_KEY}" "FriendlyAppName" "Quorvel"
  WriteRegStr SHCTX "${APPLICATION_KEY}\SupportedTypes" ".csv" ""
  WriteRegStr SHCTX "Software\Classes\.csv\OpenWithList\quorvel.exe" "" ""

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Quorvel ${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "The Quorvel developers"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quorvel.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallMode" "$MultiUser.InstallMode"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\quorvel.exe"
  Delete "$INSTDIR\quorvel-convert.exe"
  Delete "$INSTDIR\track_day.csv"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE"
  ; A settings file an earlier version left beside the programs.
  Delete "$INSTDIR\quorvel.ini"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Quorvel\Quorvel.lnk"
  RMDir "$SMPROGRAMS\Quorvel"
  DeleteRegKey SHCTX "${APPLICATION_KEY}"
  DeleteRegKey SHCTX "Software\Classes\.csv\OpenWithList\quorvel.exe"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ; The settings in %APPDATA%\quorvel are the user's: they stay.
SectionEnd
