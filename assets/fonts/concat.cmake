# Joins text files into one (hb-subset reads one unicodes file and one text file).
file(WRITE ${OUT} "")
foreach(f ${INPUTS})
  file(READ ${f} content)
  file(APPEND ${OUT} "${content}\n")
endforeach()
