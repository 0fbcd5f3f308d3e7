# KV_SANITIZE: sanitizers compiled into and linked with every target defined after this file is
# included. "address,undefined" or "thread"; empty builds without sanitizers. Undefined-behaviour
# findings stop the program (no recovery), so a test run cannot pass over one.
set(KV_SANITIZE "" CACHE STRING "Sanitizers for every target: address,undefined | thread | empty")
set_property(CACHE KV_SANITIZE PROPERTY STRINGS "" "address,undefined" "thread")

if(KV_SANITIZE)
  set(kv_sanitizers_known address undefined thread)
  string(REPLACE "," ";" kv_sanitizers "${KV_SANITIZE}")
  foreach(s IN LISTS kv_sanitizers)
    if(NOT s IN_LIST kv_sanitizers_known)
      message(FATAL_ERROR "KV_SANITIZE: unknown sanitizer '${s}' (use address,undefined or thread)")
    endif()
  endforeach()
  if("thread" IN_LIST kv_sanitizers AND "address" IN_LIST kv_sanitizers)
    message(FATAL_ERROR "KV_SANITIZE: thread cannot be combined with address")
  endif()
  # Frame pointers give whole stacks in the reports at little cost.
  set(kv_sanitize_flags -fsanitize=${KV_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${kv_sanitize_flags})
  add_link_options(${kv_sanitize_flags})
  message(STATUS "Sanitizers: ${KV_SANITIZE}")
endif()
