# bash completion for naveko-cli: its commands and options, the server IDs of its settings,
# the keys of a server's section, batch files, discover's file and village folders.
_naveko_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} words=() i
  # The words before the cursor that are no options: the command and its operands so far.
  for ((i = 1; i < COMP_CWORD; i++)); do
    # The number after --jobs is no operand.
    [[ ${COMP_WORDS[i]} == --jobs ]] && ((i++)) && continue
    [[ ${COMP_WORDS[i]} == -* ]] || words+=("${COMP_WORDS[i]}")
  done
  if [[ ${COMP_WORDS[COMP_CWORD - 1]} == --jobs ]]; then
    COMPREPLY=()
  elif [[ $cur == -* && ${words[0]} == server ]]; then
    mapfile -t COMPREPLY < <(compgen -W '--name --url --filter-layout --query-turn
      --query-page-no --query-row --query-vid --query-village-list' -- "$cur")
  elif [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W \
      '--quiet --verbose --stop-on-error --resume --no-warc --json --jobs --help --version' -- "$cur")
  elif [ ${#words[@]} -eq 0 ]; then
    mapfile -t COMPREPLY < <(compgen -W \
      'get batch servers server list index verify discover mirror --help --version' -- "$cur")
  elif [ ${#words[@]} -eq 1 ] && [ "${words[0]}" = server ]; then
    mapfile -t COMPREPLY < <(compgen -W 'add set remove show' -- "$cur")
  elif [ ${#words[@]} -eq 3 ] && [ "${words[0]} ${words[1]}" = "server set" ]; then
    mapfile -t COMPREPLY < <(compgen -W 'ServerName URL FilterLayout QueryVid QueryTurn
      QueryPageNo QueryRow QueryVillageList' -- "$cur")
  elif [[ ${#words[@]} -eq 1 && ${words[0]} =~ ^(get|verify|discover)$ ]] ||
    [[ ${words[0]} == mirror ]] ||
    [[ ${#words[@]} -eq 2 && ${words[0]} == server && ${words[1]} != add ]]; then
    # The program itself knows which naveko.ini it reads; servers runs beside a job too.
    local program=${COMP_WORDS[0]} ids
    [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}
    ids=$("$program" servers 2>/dev/null | cut -f1)
    mapfile -t COMPREPLY < <(compgen -W "$ids" -- "$cur")
    # verify also takes a village folder.
    if [ "${words[0]}" = verify ]; then
      compopt -o filenames 2>/dev/null
      mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -d -- "$cur")
    fi
  elif { [ ${#words[@]} -eq 1 ] && [ "${words[0]}" = batch ]; } ||
    { [ ${#words[@]} -eq 2 ] && [ "${words[0]}" = discover ]; }; then
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  else
    COMPREPLY=()
  fi
}
complete -F _naveko_cli naveko-cli
