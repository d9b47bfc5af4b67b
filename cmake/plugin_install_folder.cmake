# Where an install puts a plug-in, decided at install time: hosts look in a folder of the
# user's home (~/.vst, ~/.lv2) and in <prefix>/lib/<format> for everyone, so --prefix ~
# installs into the first and any other prefix into the second.
function(tavorn_plugin_install_folder result home_folder format)
  get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" REALPATH)
  get_filename_component(home "$ENV{HOME}" REALPATH)
  if(NOT "$ENV{HOME}" STREQUAL "" AND prefix STREQUAL home)
    set(${result} "${CMAKE_INSTALL_PREFIX}/${home_folder}" PARENT_SCOPE)
  else()
    set(${result} "${CMAKE_INSTALL_PREFIX}/lib/${format}" PARENT_SCOPE)
  endif()
endfunction()
