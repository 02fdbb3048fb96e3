# bash completion for naveko-cli: its commands, the server IDs of its settings, batch files.
_naveko_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  if [ "$COMP_CWORD" -eq 1 ]; then
    mapfile -t COMPREPLY < <(compgen -W 'get batch servers list index --help --version' -- "$cur")
  elif [ "$COMP_CWORD" -eq 2 ] && [ "${COMP_WORDS[1]}" = get ]; then
    # The program itself knows which naveko.ini it reads; while another copy runs it lists
    # nothing, and a get could not run then either.
    local program=${COMP_WORDS[0]} ids
    [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}
    ids=$("$program" servers 2>/dev/null | cut -f1)
    mapfile -t COMPREPLY < <(compgen -W "$ids" -- "$cur")
  elif [ "$COMP_CWORD" -eq 2 ] && [ "${COMP_WORDS[1]}" = batch ]; then
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  elif [ "$COMP_CWORD" -eq 3 ] && [ "${COMP_WORDS[1]}" = batch ]; then
    mapfile -t COMPREPLY < <(compgen -W '--resume' -- "$cur")
  else
    COMPREPLY=()
  fi
}
complete -F _naveko_cli naveko-cli
