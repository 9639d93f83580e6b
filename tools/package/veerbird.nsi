; The Windows installer: the zip's files, for the player alone by default (no administrator
; rights needed), or for everyone who uses the computer. Built by cmake/PackageWindows.cmake:
;   makensis -DVERSION=1.0.0 -DCOPYRIGHT=... -DICON=veerbird.ico -DINSTALL_LIST=install.nsh
;            -DUNINSTALL_LIST=uninstall.nsh -DOUTFILE=veerbird-1.0.0-setup.exe veerbird.nsi
; Command line: /S installs silently; /AllUsers installs for everyone (with administrator
; rights; without them a silent run ends with 740, ERROR_ELEVATION_REQUIRED); /D=FOLDER, last,
; chooses the folder. uninstall.exe /S removes it all silently.

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include FileFunc.nsh
!include LogicLib.nsh
!include MUI2.nsh
!include nsDialogs.nsh

!define NAME "Veerbird"
!define PUBLISHER "the Veerbird developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"
!define WINDOW_CLASS "VeerbirdWindowClass"
!define ERROR_ELEVATION_REQUIRED 740

Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${NAME}"
BrandingText "${NAME} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${NAME} ${VERSION} installer"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\veerbird.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${NAME}"

Var IsAdmin       ; 1 when this process has administrator rights
Var AllUsers      ; 1 when installing (or removing) for everyone
Var JustMeDir     ; the default folders of each choice
Var EveryoneDir
Var ScopeJustMe   ; the choice page's two buttons
Var ScopeEveryone

Page custom ScopePage ScopeLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Files cannot be replaced or removed while the game runs from them.
!macro WaitForTheGameToClose
  ${Do}
    FindWindow $0 "${WINDOW_CLASS}"
    ${If} $0 == 0
      ${ExitDo}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${NAME} is running. Close it, then choose Retry." /SD IDCANCEL IDRETRY +2
    Abort "${NAME} is running."
  ${Loop}
!macroend

!macro FindRights
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 == "Admin"
    StrCpy $IsAdmin 1
  ${Else}
    StrCpy $IsAdmin 0
  ${EndIf}
!macroend

Function UseJustMe
  StrCpy $AllUsers 0
  SetShellVarContext current
  ${IfThen} $INSTDIR == $EveryoneDir ${|} StrCpy $INSTDIR $JustMeDir ${|}
FunctionEnd

Function UseEveryone
  StrCpy $AllUsers 1
  SetShellVarContext all
  ${IfThen} $INSTDIR == $JustMeDir ${|} StrCpy $INSTDIR $EveryoneDir ${|}
FunctionEnd

; An earlier install of the same kind keeps its folder.
Function FollowEarlierInstall
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    ${If} $INSTDIR == $JustMeDir
    ${OrIf} $INSTDIR == $EveryoneDir
      StrCpy $INSTDIR $0
    ${EndIf}
  ${EndIf}
FunctionEnd

Function .onInit
  !insertmacro FindRights
  SetShellVarContext current
  StrCpy $JustMeDir "$LOCALAPPDATA\Programs\${NAME}"
  StrCpy $EveryoneDir "$PROGRAMFILES64\${NAME}"
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/AllUsers" $2
  ${If} ${Errors}
    Call UseJustMe
  ${ElseIf} $IsAdmin == 1
    Call UseEveryone
  ${Else}
    MessageBox MB_ICONSTOP "Installing ${NAME} for everyone needs administrator rights: start the installer with Run as administrator." /SD IDOK
    SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
    Quit
  ${EndIf}
  Call FollowEarlierInstall
FunctionEnd

Function ScopePage
  ; Asked for on the command line, or by the installer that started this one.
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/AllUsers" $2
  ${IfNot} ${Errors}
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Who plays ${NAME}?" "Install it for yourself, or for everyone who uses this computer."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateRadioButton} 0 10u 100% 12u "Only for me (no administrator rights needed)"
  Pop $ScopeJustMe
  ${NSD_CreateRadioButton} 0 30u 100% 12u "For everyone who uses this computer (needs administrator rights)"
  Pop $ScopeEveryone
  ${If} $AllUsers == 1
    ${NSD_Check} $ScopeEveryone
  ${Else}
    ${NSD_Check} $ScopeJustMe
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ScopeLeave
  ${NSD_GetState} $ScopeEveryone $0
  ${If} $0 != ${BST_CHECKED}
    Call UseJustMe
  ${ElseIf} $IsAdmin == 1
    Call UseEveryone
  ${Else}
    ; Windows asks for the rights when the installer starts again "as administrator".
    ClearErrors
    ExecShell "runas" "$EXEPATH" "/AllUsers"
    ${If} ${Errors}
      MessageBox MB_ICONEXCLAMATION "Without administrator rights ${NAME} can be installed only for you."
      Abort
    ${EndIf}
    Quit
  ${EndIf}
  Call FollowEarlierInstall
FunctionEnd

Section "${NAME}"
  !insertmacro WaitForTheGameToClose
  !include "${INSTALL_LIST}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The shortcut starts the game in its own folder.
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\veerbird.exe" "" "$INSTDIR\veerbird.exe" 0 \
    SW_SHOWNORMAL "" "Dodge the waves of ammo for as long as you can"

  ; "Apps and features": HKCU for the player alone, HKLM for everyone.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\veerbird.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  !insertmacro FindRights
  ; An install for everyone is the one HKLM names.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != $INSTDIR
    StrCpy $AllUsers 0
    SetShellVarContext current
  ${ElseIf} $IsAdmin == 1
    StrCpy $AllUsers 1
    SetShellVarContext all
  ${ElseIf} ${Silent}
    SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
    Quit
  ${Else}
    ; This is the uninstaller's copy in the temporary folder; _?= keeps it from copying again.
    ClearErrors
    ExecShell "runas" "$EXEPATH" "_?=$INSTDIR"
    ${If} ${Errors}
      MessageBox MB_ICONSTOP "Removing ${NAME} for everyone needs administrator rights."
    ${EndIf}
    Quit
  ${EndIf}
FunctionEnd

Section "Uninstall"
  !insertmacro WaitForTheGameToClose
  ; The shortcut and the entry are the latest install's, which may be in another folder.
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    Delete "$SMPROGRAMS\${NAME}.lnk"
  ${EndIf}
  !include "${UNINSTALL_LIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ${If} $0 == $INSTDIR
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${EndIf}
SectionEnd
