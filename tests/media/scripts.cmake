# Script tests of the media engine (included by tests/media/CMakeLists.txt).
find_package(Python3 COMPONENTS Interpreter REQUIRED)

# Every row of fidelity_cases.py through clivora-cli and through Debian's
# ffmpeg with the same option strings; the outputs must agree (design.md,
# "Media engine contract"). A few minutes on 2 cores.
add_test(NAME media_fidelity
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/fidelity_test.py
                 --cli $<TARGET_FILE:clivora-cli>
                 --fixtures ${CLIVORA_MEDIA_FIXTURES}
                 --workdir ${CMAKE_BINARY_DIR}/tests
                 --jobs 2)
set_tests_properties(media_fidelity PROPERTIES
                     FIXTURES_REQUIRED media_fixtures
                     TIMEOUT 900)
