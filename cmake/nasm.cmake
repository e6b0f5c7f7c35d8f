# DOS programs of our own are assembled with nasm (Debian's nasm package).
find_program(NASM nasm REQUIRED)

# morv_assemble(SOURCE OUTPUT): nasm -f bin, rerun when the source or an include beside it
# changes.
function(morv_assemble source output)
  get_filename_component(dir ${source} DIRECTORY)
  file(GLOB includes ${dir}/*.inc)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${NASM} -f bin -I ${dir}/ -o ${output} ${source}
    DEPENDS ${source} ${includes}
    COMMENT "Assembling ${output}"
    VERBATIM)
endfunction()
