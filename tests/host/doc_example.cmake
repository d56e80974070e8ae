# Writes the C example named NAME of the page DOC (between its example markers) to OUT, so that
# the text a host developer copies is the text that is built and run.
file(READ ${DOC} text)
string(REGEX MATCH "<!-- example: ${NAME} -->\n```c\n(.*)```\n<!-- end example -->" found "${text}")
if(NOT found)
  message(FATAL_ERROR "${DOC} has no example ${NAME} between its markers")
endif()
file(WRITE ${OUT}.new "${CMAKE_MATCH_1}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
