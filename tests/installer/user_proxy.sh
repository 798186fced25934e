# Sourced by the setup tests: the user's proxy setting in the current Wine prefix.
# set_user_proxy FLAGS [PROXY]: the user's Internet settings as Windows keeps
# them (DefaultConnectionSettings: 1 direct, 2 a named proxy).
set_user_proxy() {
  local blob
  blob=$(python3 -c 'import struct, sys
proxy = (sys.argv[2] if len(sys.argv) > 2 else "").encode()
print((struct.pack("<IIII", 0x46, 1, int(sys.argv[1]), len(proxy)) + proxy + struct.pack("<II", 0, 0) + bytes(32)).hex())' "$@")
  wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections' \
    /v DefaultConnectionSettings /t REG_BINARY /d "$blob" /f >/dev/null 2>&1
}
