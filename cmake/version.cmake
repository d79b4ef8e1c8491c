# tarrock_program_version(TARGET MAJOR MINOR REVISION)
# Gives TARGET its own program version, read through platform/version.h.
function(tarrock_program_version target major minor revision)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.cpp)
  file(WRITE ${out}.in
"#include \"version.h\"\nnamespace platform {\nProgramVersion programVersion() { return {${major}, ${minor}, ${revision}}; }\n}\n")
  configure_file(${out}.in ${out} COPYONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()
