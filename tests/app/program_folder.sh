# shellcheck shell=bash
# Shared by the shell tests that run the installed program (sourced, not run).

# install_program_folder BUILD-FOLDER WORK-FOLDER: lays out the program component as
# an installation has it under WORK/opt (bin/ with the catalogue, DAT/IDPARAM.INI from
# its template, LOG/), keeps settings and logs inside WORK, and sets `prefix`.
install_program_folder() {
  local build=$1 work=$2
  prefix="$work/opt"
  cmake --install "$build" --prefix "$prefix" --component program >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; exit 1; }
  cp "$prefix/DAT/IDPARAM.INI.template" "$prefix/DAT/IDPARAM.INI"
  export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
}
