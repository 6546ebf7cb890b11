# Where an installation at CMAKE_INSTALL_PREFIX puts the program folder, the
# desktop files (and man pages, completion) and the commands. Used by the
# install-time scripts.
#   prefix /             -> /opt/Clivora, /usr/share, /usr/local/bin
#   prefix under $HOME   -> <prefix>/opt/Clivora, $XDG_DATA_HOME (by default
#                           ~/.local/share), <prefix>/bin
#   any other prefix     -> <prefix>/opt/Clivora, <prefix>/share, <prefix>/bin
function(clivora_install_places program_var data_var)
  # CPack hands the root over as an empty prefix.
  set(prefix "${CMAKE_INSTALL_PREFIX}")
  if(prefix STREQUAL "")
    set(prefix "/")
  elseif(NOT IS_ABSOLUTE "${prefix}")
    get_filename_component(prefix "${prefix}" ABSOLUTE)
  endif()
  string(REGEX REPLACE "(.)/+$" "\\1" prefix "${prefix}")
  set(home "$ENV{HOME}")
  string(REGEX REPLACE "(.)/+$" "\\1" home "${home}")
  if(prefix STREQUAL "/")
    set(program_dir "/opt/Clivora")
    set(data_dir "/usr/share")
    set(bin_dir "/usr/local/bin")
  else()
    set(program_dir "${prefix}/opt/Clivora")
    set(data_dir "${prefix}/share")
    set(bin_dir "${prefix}/bin")
    string(LENGTH "${home}/" home_length)
    string(SUBSTRING "${prefix}/" 0 ${home_length} prefix_head)
    if(IS_ABSOLUTE "${home}" AND NOT home STREQUAL "/" AND prefix_head STREQUAL "${home}/")
      set(data_dir "${home}/.local/share")
      if(IS_ABSOLUTE "$ENV{XDG_DATA_HOME}")
        string(REGEX REPLACE "(.)/+$" "\\1" data_dir "$ENV{XDG_DATA_HOME}")
      endif()
    endif()
  endif()
  set(${program_var} "${program_dir}" PARENT_SCOPE)
  set(${data_var} "${data_dir}" PARENT_SCOPE)
  set(CLIVORA_BIN_DIR "${bin_dir}" PARENT_SCOPE)
endfunction()
