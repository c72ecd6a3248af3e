# qv_glob(<var> <dir>...): the C++ sources directly in the given folders.
function(qv_glob var)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(APPEND result ${found})
  endforeach()
  list(SORT result)
  set(${var} ${result} PARENT_SCOPE)
endfunction()

# qv_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [INCLUDE ...]
#            [DEFINES ...])
# A static library of our own code; an interface library while a folder is
# still empty, so the layout can exist before its code does.
function(qv_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS;INCLUDE;DEFINES" ${ARGN})
  if(A_SOURCES)
    add_library(${name} STATIC ${A_SOURCES})
    target_compile_options(${name} PRIVATE ${QV_WARNINGS} ${QV_FUZZ_COVERAGE})
    target_include_directories(${name} PUBLIC ${A_INCLUDE})
    target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
    target_compile_definitions(${name} PUBLIC ${A_DEFINES})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${A_INCLUDE})
    target_link_libraries(${name} INTERFACE ${A_PUBLIC_LIBS})
    target_compile_definitions(${name} INTERFACE ${A_DEFINES})
  endif()
endfunction()

# qv_record_link(<target>...): the linker writes every file it reads to link
# each target (objects, archives, shared libraries) into <target file>.link.d,
# a make-style dependency list: the record of what the build really links,
# which the acknowledgements' test compares with the About box.
function(qv_record_link)
  foreach(target ${ARGN})
    target_link_options(${target} PRIVATE
      "LINKER:--dependency-file=$<TARGET_FILE:${target}>.link.d")
  endforeach()
endfunction()

# qv_meets_glslang(<source>...): sources that call into glslang's classes.
# Debian builds glslang without RTTI, so UndefinedBehaviorSanitizer's vptr
# check, which needs the type information of the classes it checks, cannot
# link there; these sources leave out that one check and keep the others.
# A source property: call it in the folder whose targets compile them.
function(qv_meets_glslang)
  if(QV_SANITIZE OR QV_FUZZ)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
  endif()
endfunction()
