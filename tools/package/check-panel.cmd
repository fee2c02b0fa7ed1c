@echo off
rem Check panel: drop an aircraft's panel.cfg on this file (or run it with the
rem file's path). vindrel-host.exe, beside this file, reads the panel.cfg as the
rem simulator does and lists its windows and gauges and every problem it finds;
rem the window stays open until a key is pressed.
setlocal
if "%~1"=="" (
  echo Drop an aircraft's panel.cfg on this file to check it.
  echo.
  pause
  exit /b 64
)
"%~dp0vindrel-host.exe" check "%~1"
set status=%errorlevel%
echo.
if %status%==0 echo No problems found.
if %status%==1 echo Problems found: each line that starts with the panel.cfg's path says where and what.
if %status%==2 echo The panel.cfg or Vindrel.gau could not be read: see the line above.
pause
exit /b %status%
