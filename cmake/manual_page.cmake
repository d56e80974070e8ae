# Writes klavctl's manual page from its own help: klavctl's, then each command's, so the page
# says what `klavctl help` says and cannot drift from it.
#   cmake -DKLAVCTL=PATH -DVERSION=X.Y.Z -DOUT=klavctl.1 -P manual_page.cmake

# Help text as roff lines shown as they are: backslashes and leading control characters escaped.
function(roff_text text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(help_of out)
  execute_process(COMMAND ${KLAVCTL} help ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "klavctl help ${ARGN} failed (${status})")
  endif()
  roff_text("${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

help_of(overview)
execute_process(COMMAND ${KLAVCTL} help OUTPUT_VARIABLE plain)
# The commands are the first words of the rows under "Commands:", up to the next blank line.
string(REGEX MATCH "\nCommands:\n([^\n]+\n)+" rows "${plain}")
string(REGEX MATCHALL "\n  [a-z]+ " words "${rows}")

set(page ".TH KLAVCTL 1 \"\" \"klavctl ${VERSION}\" \"User Commands\"
.SH NAME
klavctl \\- drive the small USB LCD panel through the klav library
.SH SYNOPSIS
.B klavctl
[\\fIOPTIONS\\fR] \\fICOMMAND\\fR [\\fIARGS\\fR]
.SH DESCRIPTION
.nf
${overview}.fi
.SH COMMANDS
")
foreach(word ${words})
  string(STRIP "${word}" command)
  help_of(text ${command})
  string(APPEND page ".SS ${command}\n.nf\n${text}.fi\n")
endforeach()
string(APPEND page ".SH SEE ALSO
The klav sources' docs/klavctl.md, docs/show.md and docs/linux.md.
")
file(WRITE ${OUT} "${page}")
