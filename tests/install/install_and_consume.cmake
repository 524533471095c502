# cmake -DKORVA_BUILD_DIR=... -DKORVA_SOURCE_DIR=... -DCMAKE_CXX_COMPILER=... -P this file
# Installs the build into a temporary prefix, then configures, builds and runs the consumer of
# tests/install/consumer against the installed tree only.
set(work ${KORVA_BUILD_DIR}/install-test)
set(prefix ${work}/prefix)
file(REMOVE_RECURSE ${work})

function(run_step what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
    endif()
    set(step_output "${out}" PARENT_SCOPE)
endfunction()

run_step("install" ${CMAKE_COMMAND} --install ${KORVA_BUILD_DIR} --prefix ${prefix})
file(GLOB_RECURSE pc_files ${prefix}/*/korva.pc)
list(LENGTH pc_files pc_count)
if(NOT pc_count EQUAL 1)
    message(FATAL_ERROR "expected one installed korva.pc, found: ${pc_files}")
endif()
get_filename_component(pc_dir ${pc_files} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
foreach(file include/korva/korva.h include/korva/korva.hpp include/korva/result.hpp
               include/korva/export.hpp share/doc/korva/result-schema.md)
    if(NOT EXISTS ${prefix}/${file})
        message(FATAL_ERROR "${file} not installed")
    endif()
endforeach()

run_step("configure the consumer" ${CMAKE_COMMAND} -S ${KORVA_SOURCE_DIR}/tests/install/consumer
         -B ${work}/build -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
run_step("build the consumer" ${CMAKE_COMMAND} --build ${work}/build)

run_step("run the consumer" ${work}/build/consumer
         ${KORVA_SOURCE_DIR}/examples/open-pipe-sand-clay/pile.inp ${work}/result.json)
if(NOT step_output MATCHES "^status 0, methods [1-9]")
    message(FATAL_ERROR "unexpected consumer output: ${step_output}")
endif()
file(READ ${work}/result.json json)
string(JSON schema GET "${json}" schema_version)
string(JSON status GET "${json}" status)
if(NOT schema EQUAL 1 OR NOT status EQUAL 0)
    message(FATAL_ERROR "the consumer's JSON has schema_version ${schema}, status ${status}")
endif()

run_step("run the pkg-config consumer" ${work}/build/consumer_pkgconfig)
run_step("run the installed front end" ${prefix}/bin/korva --version)
if(NOT step_output MATCHES "^korva [0-9]")
    message(FATAL_ERROR "unexpected output of the installed korva --version: ${step_output}")
endif()
message(STATUS "installed tree at ${prefix} builds and runs its consumers")
