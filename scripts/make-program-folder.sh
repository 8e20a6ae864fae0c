#!/usr/bin/env bash
# Lays out a program folder for the handler in DIR: TAVL.INI, Version.INI, Temp/, Logs/ and a
# data folder with TAVLSys.ini, qivsys.ini and the four tables (sample employees 501-504 and
# the time zones), made with tavl-tables. Existing files are kept.
#   scripts/make-program-folder.sh DIR [WEB_ADDRESS]
# The programs come from ${TAVL_BIN:-build/bin}.
set -euo pipefail
dir=${1:?usage: make-program-folder.sh DIR [WEB_ADDRESS]}
url=${2:-http://127.0.0.1:8080}
bin=${TAVL_BIN:-$(cd "$(dirname "$0")/.." && pwd)/build/bin}
mkdir -p "$dir/Temp" "$dir/Logs" "$dir/data"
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

[Database Setup]
FirstCompanyDBPath=$dir/data/

[URL]
IP=$url

[User]
UserName=demo
TencyName=demo

[DATA]
path=$dir/data/
INI
[ -f "$dir/Version.INI" ] || printf '[Version]\nVersionNo=2016.3\nUpdateNo=1\n' >"$dir/Version.INI"
[ -f "$dir/data/TAVLSys.ini" ] || printf '[Branches]\nBrnID=1\n' >"$dir/data/TAVLSys.ini"
[ -f "$dir/data/qivsys.ini" ] || cat >"$dir/data/qivsys.ini" <<INI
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
  "$bin/tavl-tables" create "$dir/data" LocalJEXMaster LocalEmployeeMaster EmployeeMaster TimeZoneMaster
  printf 'EmpID,FirstName,LastName\n501,Anna,Berg\n502,Carlos,Diaz\n503,Dana,Evans\n504,Femi,Okafor\n' |
    "$bin/tavl-tables" import "$dir/data" EmployeeMaster - >/dev/null
  printf 'TznID,TznCode,Description,GmtOffsetSign,GmtOffset,DayLightSaving\n1,EST,Eastern,-,05:00:00,Y\n2,CET,Central Europe,+,01:00:00,N\n3,UTC,Universal,+,00:00:00,N\n' |
    "$bin/tavl-tables" import "$dir/data" TimeZoneMaster - >/dev/null
fi
echo "$dir"
