# -DPUZZLE_SANITIZE=ON: every target with AddressSanitizer (LeakSanitizer
# included) and UndefinedBehaviorSanitizer. UB aborts instead of going on, so
# a test that hits it fails. `make sanitize` configures build-asan this way
# and runs the tests with tests/lsan.supp.
option(PUZZLE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(PUZZLE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
