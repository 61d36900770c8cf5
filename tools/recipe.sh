#!/bin/sh
# tools/recipe.sh NAME: the manual's example marked NAME, as a reader types
# it; the tests and the benchmark run the manual's recipes as written.
set -eu
awk -v n="${1:?usage: recipe.sh NAME}" '$0 == ".\\\" recipe: " n { on = 1; next }
	on && /^\.Bd/ { body = 1; next }
	body && /^\.Ed/ { exit }
	body' "$(dirname "$0")/../docs/tolynx.1" | sed -e 's/\\e/\\/g' -e 's/\\&//g'
