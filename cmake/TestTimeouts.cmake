# Every test has a time limit, so that a test that waits where it should
# refuse (a lock taken instead of tried, say) fails instead of holding up
# the whole run.
#   brennvik_test_timeouts(SECONDS): gives every test added so far in this
#   folder that has no limit of its own a limit of SECONDS.
# Tests that GoogleTest discovers get theirs with
#   gtest_discover_tests(... PROPERTIES TIMEOUT ${BRENNVIK_CASE_TIMEOUT}).
# The sanitizer build runs the long walks (every stop of a crash, say)
# several times slower.
if(BRENNVIK_SANITIZE)
  set(BRENNVIK_CASE_TIMEOUT 480)
else()
  set(BRENNVIK_CASE_TIMEOUT 120)
endif()

function(brennvik_test_timeouts seconds)
  get_property(names DIRECTORY PROPERTY TESTS)
  foreach(name IN LISTS names)
    get_test_property(${name} TIMEOUT limit)
    if(NOT limit)
      set_tests_properties(${name} PROPERTIES TIMEOUT ${seconds})
    endif()
  endforeach()
endfunction()
