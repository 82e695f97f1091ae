# cmake -DHELP2MAN=… -DPROGRAM=… -DINCLUDE=… -DOUTPUT=… -P ManPage.cmake
#
# Makes the manual page from the program's own --help and --version, so the
# two cannot drift apart, and a gzipped copy to install.
execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1
          "--name=validate and benchmark x87 inverse-cosine routines"
          --include=${INCLUDE} --output=${OUTPUT}.tmp ${PROGRAM}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed on ${PROGRAM}")
endif()

# help2man quotes a heading as it stands, but troff ends a quoted argument
# at the next quote: a quote inside the heading has to be doubled.
execute_process(
  COMMAND sed -e [=[/^\.S[HS] ".*"$/{s/^\(\.S[HS]\) "\(.*\)"$/\1 \x01\2\x01/;s/"/""/g;s/\x01/"/g}]=]
  INPUT_FILE ${OUTPUT}.tmp OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "sed failed on ${OUTPUT}.tmp")
endif()
file(REMOVE ${OUTPUT}.tmp)

execute_process(COMMAND gzip -9 -n -f -k ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${OUTPUT}")
endif()
