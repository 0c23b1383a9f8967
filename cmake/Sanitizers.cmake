# TREL_SANITIZE=ON: AddressSanitizer + UndefinedBehaviorSanitizer for the
# whole build. TREL_SANITIZE=thread: ThreadSanitizer instead (it cannot be
# combined with AddressSanitizer); ./test.sh --tsan builds the model and
# communication suites this way. Any report aborts the process, so a
# sanitizer finding fails the test.
if(TREL_SANITIZE STREQUAL "thread")
  set(_san -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(${_san})
  add_link_options(${_san})
elseif(TREL_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${_san})
  add_link_options(${_san})
endif()
