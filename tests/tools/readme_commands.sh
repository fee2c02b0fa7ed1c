# The README's shell commands: each line of its sh blocks without its comment,
# one a line. Sourced by the tests that run them, so every one reads the
# README the same way.
#   . tests/tools/readme_commands.sh; readme_commands README.md
readme_commands() {
  awk '/^```sh$/ { block = 1; next } /^```/ { block = 0 } block' "$1" |
    sed -E 's/(^|[[:space:]]+)#.*$//; s/[[:space:]]+$//' | grep -v '^$'
}
