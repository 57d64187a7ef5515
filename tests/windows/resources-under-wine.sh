#!/usr/bin/env bash
# The resources of the Windows programs, read back through Windows' own
# calls under Wine: the version information and the application manifest;
# and their whole import tables: every function in the reviewed list of
# what Windows 7 has (windows7-imports.txt beside this script).
#   resources-under-wine.sh WINE FORM-PROBE.EXE VERSION OBJDUMP BRENNVIK.EXE BRENNVIK-CLI.EXE
set -euo pipefail
wine=$1
probe=$2
version=$3
objdump=$4
shift
export WINEDEBUG=-all
fail() { echo "FAIL: $*" >&2; exit 1; }

for program in "$4" "$5"; do
  name=$(basename "$program" .exe)
  imports=$("$objdump" -p "$program" | awk '/DLL Name:/ {dll = tolower($3)} /^\t[0-9a-f]+\t/ && dll {print dll "!" $3}' | sort -u)
  [[ $(wc -l <<<"$imports") -gt 20 ]] || fail "$name: the import table could not be read"
  outside=$(comm -23 <(echo "$imports") <(grep -v '^#' "$(dirname "${BASH_SOURCE[0]}")/windows7-imports.txt" | sort -u))
  [[ -z $outside ]] || fail "$name imports what is not in the list of Windows 7's functions:
$outside"
  info=$("$wine" "$probe" version "$(realpath "$program")" | tr -d '\r') || fail "$name: no version information"
  field() { sed -n "s/^$1=//p" <<<"$info"; }
  [[ $(field ProductName) == Brennvik ]] || fail "$name: ProductName $(field ProductName)"
  [[ $(field FileVersion) == "$version" && $(field ProductVersion) == "$version" ]] ||
    fail "$name: versions $(field FileVersion), $(field ProductVersion), not $version"
  [[ $(field Fixed) == "$version.0" ]] || fail "$name: fixed version $(field Fixed)"
  [[ $(field OriginalFilename) == "$name.exe" && $(field InternalName) == "$name" ]] ||
    fail "$name: names $(field OriginalFilename), $(field InternalName)"
  [[ $(field FileDescription) == Brennvik:* ]] || fail "$name: description $(field FileDescription)"
  # Nobody is named: no company and no copyright holder.
  [[ -z $(field CompanyName) && -z $(field LegalCopyright) ]] || fail "$name names a company or a holder"

  manifest=$("$wine" "$probe" manifest "$(realpath "$program")" | tr -d '\r') || fail "$name: no manifest"
  for wanted in '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>' \
                '>PerMonitorV2, PerMonitor</dpiAwareness>' \
                '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>' \
                '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' \
                '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}' '{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}' \
                '{1f676c76-80e1-4239-95bb-83d0f6d0da78}' '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'; do
    grep -qF -- "$wanted" <<<"$manifest" || fail "$name: the manifest lacks $wanted"
  done
  controls=0
  grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' <<<"$manifest" && controls=1
  [[ $name == Brennvik && $controls == 1 || $name != Brennvik && $controls == 0 ]] ||
    fail "$name: Common Controls 6 only where there is a window"
  xmllint --noout - <<<"$manifest" || fail "$name: the manifest is not well-formed XML"
  echo "$name: version $version, manifest as asked"
done
