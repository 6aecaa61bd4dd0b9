# Fails when a text of SOURCES has no finished translation in one of TS_FILES:
# each is copied to WORK, updated there by LUPDATE as the update target would
# update it, and its unfinished and vanished texts counted. Touches STAMP when
# all are complete.
file(MAKE_DIRECTORY "${WORK}")
set(list "${WORK}/sources.lst")
string(REPLACE ";" "\n" lines "${SOURCES}")
file(WRITE "${list}" "${lines}\n")
set(incomplete "")
foreach(ts IN LISTS TS_FILES)
    get_filename_component(name "${ts}" NAME)
    configure_file("${ts}" "${WORK}/${name}" COPYONLY)
    execute_process(COMMAND "${LUPDATE}" -silent -no-obsolete -locations none "@${list}" -ts "${WORK}/${name}"
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "lupdate failed on ${name}")
    endif()
    file(READ "${WORK}/${name}" updated)
    string(REGEX MATCHALL "type=\"(unfinished|vanished|obsolete)\"" open "${updated}")
    list(LENGTH open count)
    if(count GREATER 0)
        string(APPEND incomplete "  ${name}: ${count} texts without a finished translation\n")
    endif()
endforeach()
if(incomplete)
    message(FATAL_ERROR "Untranslated texts (update the .ts files with the update_translations target, "
                        "then translate them):\n${incomplete}")
endif()
file(TOUCH "${STAMP}")
