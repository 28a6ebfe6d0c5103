# cmake --build <build> --target plots: runs the program on the typical and
# the largest design and draws each with rrcplot, in <build>/plots/<name>/
# (list.txt, poly.txt, resp.txt and <name>.png); rrcplot's figures go to the
# console. Run as a script: -DRRCDESIGN= -DRRCPLOT= -DOUT= -P plots.cmake
set(designs "typical 2400 4 8 0.25" "largest 2400 16 32 0.25")
foreach(design IN LISTS designs)
  separate_arguments(values UNIX_COMMAND "${design}")
  list(POP_FRONT values name)
  set(directory ${OUT}/${name})
  file(MAKE_DIRECTORY ${directory})
  string(JOIN "\n" answers list.txt poly.txt resp.txt ${values})
  file(WRITE ${directory}/answers.txt "${answers}\n")
  execute_process(COMMAND ${RRCDESIGN} INPUT_FILE ${directory}/answers.txt WORKING_DIRECTORY ${directory}
                  OUTPUT_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "rrcdesign ended with ${status} for the ${name} design")
  endif()
  string(JOIN ", " shown ${values})
  message(STATUS "${name} design (FS, M, L, ALPHA = ${shown}), in ${directory}:")
  execute_process(COMMAND ${RRCPLOT} list.txt resp.txt -o ${directory}/${name}.png WORKING_DIRECTORY ${directory}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "rrcplot ended with ${status} for the ${name} design")
  endif()
endforeach()
