# The two build trees the scripts share, as the options build.sh configures
# them with. Sourced by test.sh, fuzz.sh and run.sh.
# build/: the programs users run and the package holds, optimised; no tests.
release_options=(-DCMAKE_BUILD_TYPE=Release -DVINTU_WERROR=ON -DVINTU_BUILD_TESTS=OFF)
# build-asan/: the programs, the test binary and the fuzz targets under
# AddressSanitizer and UBSan.
sanitizer_options=(-DCMAKE_BUILD_TYPE=Debug -DVINTU_SANITIZE=ON -DVINTU_FUZZ=ON
                   -DVINTU_SHARED_FMT=ON -DVINTU_WERROR=ON)
