#!/usr/bin/env bash
# Lays out an installation of the handler with DIR as its program folder:
#   DIR/          TAVL.INI, Version.INI, Language.INI, Temp/, Logs/
#   DIR/data/     the local data folder: TAVLSys.ini and the local tables LocalJEXMaster and
#                 LocalEmployeeMaster (the handler writes TAVLLastUsedData.ini here)
#   DIR/qiv/      the product's data folder: qivsys.ini (its settings and the handler's
#                 positions, both "0") and the product tables EmployeeMaster (employees
#                 501-504) and TimeZoneMaster (dispatch zone 1, EST)
# The tables are made with tavl-tables. Existing files are kept. Prints DIR.
#   scripts/make-program-folder.sh DIR [WEB_ADDRESS]
# The programs come from ${TAVL_BIN:-build/bin}.
set -euo pipefail
dir=${1:?usage: make-program-folder.sh DIR [WEB_ADDRESS]}
url=${2:-http://127.0.0.1:8080}
bin=${TAVL_BIN:-$(cd "$(dirname "$0")/.." && pwd)/build/bin}
mkdir -p "$dir/Temp" "$dir/Logs" "$dir/data" "$dir/qiv"
dir=$(cd "$dir" && pwd)
[ -f "$dir/TAVL.INI" ] || cat >"$dir/TAVL.INI" <<INI
[Global]
MirnWebIdlTime=1
LogFilePath=$dir/Logs/
IDHandle=MIRN

[Setup]
MaximumLogKiloBytes=1024
AutoChangeLogWhenOverLoad=1
MaxLogFilesToKeep=30
MirnWebHandlerReStartTime=03:00
MirnWebHandlerReStartLastDate=$(date +%Y.%m.%d)

[Database Setup]
FirstCompanyDBPath=$dir/qiv/

[URL]
IP=$url

[User]
UserName=demo
TencyName=demo

[DATA]
path=$dir/data/
INI
[ -f "$dir/Version.INI" ] || printf '[Version]\nVersionNo=2016.3\nUpdateNo=1\n' >"$dir/Version.INI"
# No translation: the interface texts stay as they are.
[ -f "$dir/Language.INI" ] || printf '[Setup]\nRecStrFileName=\n' >"$dir/Language.INI"
[ -f "$dir/data/TAVLSys.ini" ] || printf '[Branches]\nBrnID=1\n' >"$dir/data/TAVLSys.ini"
[ -f "$dir/qiv/qivsys.ini" ] || cat >"$dir/qiv/qivsys.ini" <<INI
[SCHEDULE]
StartDayOfWeek=1

[PhoneCallInSystem]
Enabled=1

[TimeZones]
Enabled=1
DispatchTimeZone=1
DaylightSavingRegion=1

[MIRN=$url]
LastLandLineCallId=0
LastGpsPatrolId=0
INI
if [ ! -f "$dir/data/JexMstL.dat" ]; then
  "$bin/tavl-tables" create "$dir/data" LocalJEXMaster LocalEmployeeMaster
fi
if [ ! -f "$dir/qiv/EmpMast.dat" ]; then
  "$bin/tavl-tables" create "$dir/qiv" EmployeeMaster TimeZoneMaster
  printf 'EmpID,FirstName,LastName\n501,Anna,Berg\n502,Carlos,Diaz\n503,Dana,Evans\n504,Femi,Okafor\n' |
    "$bin/tavl-tables" import "$dir/qiv" EmployeeMaster - >/dev/null
  printf 'TznID,TznCode,Description,GmtOffsetSign,GmtOffset,DayLightSaving\n1,EST,Eastern,-,05:00:00,Y\n2,CET,Central Europe,+,01:00:00,N\n3,UTC,Universal,+,00:00:00,N\n' |
    "$bin/tavl-tables" import "$dir/qiv" TimeZoneMaster - >/dev/null
fi
# The restarter lies in the program folder, where a restart looks for it.
[ -e "$dir/XRePgmRestarter.exe" ] || ln -s "$bin/XRePgmRestarter.exe" "$dir/XRePgmRestarter.exe"
echo "$dir"
