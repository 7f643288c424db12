# Runs the handler generator with arguments it must refuse, into an output folder that exists:
# it must end with exit code 1, print the expected message and write nothing.
#   cmake -DGENCPU=<generator> -DWORK=<folder> -DARGS=<arguments> -DEXPECT=<message>
#         [-DINCOMPLETE_FROM=<op_manifest.txt> -DFALLBACK_GENCPU=<generator>
#          -DFALLBACK_ARGS=<arguments> -DFALLBACK_EXPECT=<message>] -P gencpu_refusal.cmake
# With INCOMPLETE_FROM, the table asked for is the first one that the build's manifest shows
# with placeholders, and the message names their count and first leader; when no table is
# incomplete any more, the FALLBACK generator (a deliberately broken one) and its arguments
# are used instead.
if(DEFINED INCOMPLETE_FROM)
  file(STRINGS ${INCOMPLETE_FROM} lines REGEX "^[0-9a-f]+ insn_placeholder ")
  set(table "")
  foreach(line ${lines})
    string(REGEX MATCH "^([0-9a-f]+) insn_placeholder ([^ ]+)" m "${line}")
    set(leader ${CMAKE_MATCH_1})
    string(REPLACE "," ";" names "${CMAKE_MATCH_2}")
    foreach(name ${names})
      if(table STREQUAL "")
        set(table ${name})
        set(first ${leader})
        set(count 0)
      endif()
      if(name STREQUAL table)
        math(EXPR count "${count} + 1")
      endif()
    endforeach()
  endforeach()
  if(table STREQUAL "")
    set(GENCPU ${FALLBACK_GENCPU})
    set(ARGS ${FALLBACK_ARGS})
    set(EXPECT ${FALLBACK_EXPECT})
  else()
    set(ARGS --complete=${table})
    set(EXPECT "${table} must be complete but ${count} leaders have no handler (first ${first})")
  endif()
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${GENCPU} ${WORK} ${ARGS} RESULT_VARIABLE result
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB written ${WORK}/*)
file(REMOVE_RECURSE ${WORK})
if(NOT result EQUAL 1)
  message(FATAL_ERROR "gencpu ${ARGS}: exit code ${result}, expected 1\n${out}")
endif()
string(FIND "${out}" "gencpu: ${EXPECT}\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "gencpu ${ARGS}: the message \"gencpu: ${EXPECT}\" is missing\n${out}")
endif()
if(written)
  message(FATAL_ERROR "gencpu ${ARGS}: wrote ${written} although it refused")
endif()
message(STATUS "gencpu ${ARGS}: refused with \"${EXPECT}\"")
