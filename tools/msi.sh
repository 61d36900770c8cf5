#!/usr/bin/env bash
# tools/msi.sh VERSION DIR OUT: the Windows installer for tolynx VERSION,
# from DIR's tolynx.exe and tolynx.html, written to OUT.  The same input
# gives the same bytes: the product and package codes are derived from
# the version, and the clock that wixl and msibuild stamp into the
# summary is SOURCE_DATE_EPOCH (by default the commit's time).
set -euo pipefail
ver=$1 dir=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
# Outside a clone, and with no SOURCE_DATE_EPOCH, the clock is now's.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$here" log -1 --format=%ct 2>/dev/null || date +%s)}
# The cabinet's file times and the summary's are local times.
export TZ=UTC

# guid NAME: a GUID fixed by NAME, laid out as a name-based (version 5) UUID.
guid()
{
	local h
	h=$(printf '%s' "$1" | sha1sum)
	printf '%s-%s-5%s-%x%s-%s\n' "${h:0:8}" "${h:8:4}" "${h:13:3}" \
		$((0x${h:16:1} & 3 | 8)) "${h:17:3}" "${h:20:12}" | tr a-f A-F
}
product=$(guid "tolynx $ver product")
package=$(guid "tolynx $ver package")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$dir/tolynx.exe" "$dir/tolynx.html" "$work/"
touch -d "@$SOURCE_DATE_EPOCH" "$work/tolynx.exe" "$work/tolynx.html"
clock=(faketime -f "@$(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T')")

(cd "$work" && "${clock[@]}" wixl -a x64 -D "Version=$ver" -D "ProductCode={$product}" \
	-o tolynx.msi "$here/tolynx.wxs")
# What wixl 0.101 cannot write: the PATH entry, the user's for a
# per-user install and the system's for one for all users, appended
# ([~];) and taken out again at uninstall (=-), and the actions that
# write and remove it.
# shellcheck disable=SC2016 # SQL's backquotes
q=(
	'CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)'
	"INSERT INTO \`Environment\` (\`Environment\`, \`Name\`, \`Value\`, \`Component_\`) VALUES ('userpath', '=-PATH', '[~];[INSTALLDIR]', 'userpath')"
	"INSERT INTO \`Environment\` (\`Environment\`, \`Name\`, \`Value\`, \`Component_\`) VALUES ('machinepath', '=-*PATH', '[~];[INSTALLDIR]', 'machinepath')"
	# An entry of the folder that the user made is the user's, which an
	# install neither doubles nor takes out again: the entry is tolynx's
	# where it was not in PATH before the first install, and tolynx's own
	# "path" value, there from that install on, says so to every later one.
	# The system's keys are read in the 64-bit view (18), where they are
	# written.
	"INSERT INTO \`RegLocator\` (\`Signature_\`, \`Root\`, \`Key\`, \`Name\`, \`Type\`) VALUES ('userpath', 1, 'Environment', 'Path', 2)"
	"INSERT INTO \`RegLocator\` (\`Signature_\`, \`Root\`, \`Key\`, \`Name\`, \`Type\`) VALUES ('machinepath', 2, 'System\\CurrentControlSet\\Control\\Session Manager\\Environment', 'Path', 18)"
	"INSERT INTO \`RegLocator\` (\`Signature_\`, \`Root\`, \`Key\`, \`Name\`, \`Type\`) VALUES ('usermine', 1, 'Software\\tolynx', 'path', 2)"
	"INSERT INTO \`RegLocator\` (\`Signature_\`, \`Root\`, \`Key\`, \`Name\`, \`Type\`) VALUES ('machinemine', 2, 'Software\\tolynx', 'path', 18)"
	"INSERT INTO \`AppSearch\` (\`Property\`, \`Signature_\`) VALUES ('USERPATH', 'userpath')"
	"INSERT INTO \`AppSearch\` (\`Property\`, \`Signature_\`) VALUES ('SYSTEMPATH', 'machinepath')"
	"INSERT INTO \`AppSearch\` (\`Property\`, \`Signature_\`) VALUES ('USERPATHMINE', 'usermine')"
	"INSERT INTO \`AppSearch\` (\`Property\`, \`Signature_\`) VALUES ('SYSTEMPATHMINE', 'machinemine')"
	"INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('AppSearch', 50)"
	"INSERT INTO \`InstallUISequence\` (\`Action\`, \`Sequence\`) VALUES ('AppSearch', 50)"
	"UPDATE \`Component\` SET \`Condition\` = 'NOT ALLUSERS' WHERE \`Component\` = 'programs'"
	"UPDATE \`Component\` SET \`Condition\` = 'NOT ALLUSERS AND (USERPATHMINE OR NOT (USERPATH ~>< INSTALLDIR))' WHERE \`Component\` = 'userpath'"
	"UPDATE \`Component\` SET \`Condition\` = 'ALLUSERS AND (SYSTEMPATHMINE OR NOT (SYSTEMPATH ~>< INSTALLDIR))' WHERE \`Component\` = 'machinepath'"
	"INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('RemoveEnvironmentStrings', 3300)"
	"INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('WriteEnvironmentStrings', 5200)"
)
args=()
for s in "${q[@]}"; do args+=(-q "$s"); done
# The package code, which wixl draws at random, set last.
(cd "$work" && "${clock[@]}" msibuild tolynx.msi "${args[@]}" &&
	"${clock[@]}" msibuild tolynx.msi -s tolynx tolynx 'x64;1033' "{$package}")
cp "$work/tolynx.msi" "$out"
