#!/usr/bin/env bash
# Lays out a program folder for the handler in DIR: TAVL.INI, Version.INI, Temp/, Logs/ and a
# data folder with TAVLSys.ini and qivsys.ini. Existing files are kept.
#   scripts/make-program-folder.sh DIR [WEB_ADDRESS]
set -euo pipefail
dir=${1:?usage: make-program-folder.sh DIR [WEB_ADDRESS]}
url=${2:-http://127.0.0.1:8080}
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
[ -f "$dir/data/qivsys.ini" ] || printf '[MIRN=%s]\nLastLandLineCallId=0\nLastGpsPatrolId=0\n' "$url" >"$dir/data/qivsys.ini"
echo "$dir"
