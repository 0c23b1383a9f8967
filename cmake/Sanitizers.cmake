# AddressSanitizer + UndefinedBehaviorSanitizer for the whole build. Any
# report aborts the process, so a sanitizer finding fails the test.
if(TREL_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${_san})
  add_link_options(${_san})
endif()
