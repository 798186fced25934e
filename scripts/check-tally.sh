# Sourced by the shell test scripts: `check NAME STATUS` prints one "ok" or
# "FAIL" line for a check whose condition exited with STATUS, and counts it
# in `passed` or `failed` for the script's summary line.
passed=0
failed=0
check() {  # check NAME CONDITION-EXIT-STATUS
  if [ "$2" -eq 0 ]; then
    passed=$((passed + 1))
    echo "ok   - $1"
  else
    failed=$((failed + 1))
    echo "FAIL - $1"
  fi
}
