# Cross build for the receiver: MIPS32 little-endian Linux with Debian's
# g++-mipsel-linux-gnu.
#
#   KINOLANE_MIPS_ISA    instruction set, -march= (default mips32r2; mips32
#                        for a Release 1 CPU)
#   KINOLANE_MIPS_FLOAT  floating-point ABI, hard or soft (default hard: the
#                        ABI of Debian's mipsel C library, so that the file
#                        also loads in the simulator under qemu-mipsel).  The
#                        code has no floating-point instruction and calls no
#                        floating-point routine in either ABI (the pause
#                        figures and the move box compute in integers, and
#                        tools/tapcheck.sh checks every receiver build), so
#                        the file runs on a CPU without an FPU; the ABI
#                        decides what the file is marked with, which a
#                        loader may check
#   KINOLANE_MIPSEL_SYSROOT  the target's libraries for the simulator and the
#                        tests (tools/setup.sh unpacks them); without it only
#                        the plug-in is built
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips)
set(CMAKE_C_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mipsel-linux-gnu-g++)
set(KINOLANE_RECEIVER ON)
set(KINOLANE_HOST_CXX_COMPILER g++ CACHE STRING "The build machine's compiler, for the generators")

set(KINOLANE_MIPS_ISA mips32r2 CACHE STRING "Instruction set of the receiver (-march=)")
set(KINOLANE_MIPS_FLOAT hard CACHE STRING "Floating-point ABI of the receiver: hard or soft")
set_property(CACHE KINOLANE_MIPS_FLOAT PROPERTY STRINGS hard soft)
set(KINOLANE_MIPSEL_SYSROOT "" CACHE PATH "The target's libraries (tools/setup.sh)")
# try_compile projects see these too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KINOLANE_MIPS_ISA KINOLANE_MIPS_FLOAT
  KINOLANE_MIPSEL_SYSROOT)

set(CMAKE_C_FLAGS_INIT "-march=${KINOLANE_MIPS_ISA} -m${KINOLANE_MIPS_FLOAT}-float")
set(CMAKE_CXX_FLAGS_INIT "-march=${KINOLANE_MIPS_ISA} -m${KINOLANE_MIPS_FLOAT}-float")

set(CMAKE_FIND_ROOT_PATH /usr/mipsel-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# An absolute path: tests start the simulator through it with execv.
find_program(KINOLANE_QEMU_MIPSEL NAMES qemu-mipsel-static qemu-mipsel)
if(NOT KINOLANE_QEMU_MIPSEL)
  set(KINOLANE_QEMU_MIPSEL qemu-mipsel-static)
endif()

if(KINOLANE_MIPSEL_SYSROOT)
  set(kl_sr ${KINOLANE_MIPSEL_SYSROOT})
  list(APPEND CMAKE_FIND_ROOT_PATH ${kl_sr})
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${kl_sr})
  set(ENV{PKG_CONFIG_LIBDIR} ${kl_sr}/usr/lib/mipsel-linux-gnu/pkgconfig:${kl_sr}/usr/share/pkgconfig)
  string(APPEND CMAKE_CXX_FLAGS_INIT " -isystem ${kl_sr}/usr/include"
    " -isystem ${kl_sr}/usr/include/mipsel-linux-gnu")
  set(kl_libs ${kl_sr}/usr/lib/mipsel-linux-gnu:${kl_sr}/lib/mipsel-linux-gnu)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link=${kl_libs}")
  set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link=${kl_libs}")
  set(CMAKE_MODULE_LINKER_FLAGS_INIT "-Wl,-rpath-link=${kl_libs}")
  # The sysroot holds the target's C library too, so the emulator finds
  # every library there.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KINOLANE_QEMU_MIPSEL} -L ${kl_sr})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KINOLANE_QEMU_MIPSEL} -L /usr/mipsel-linux-gnu)
endif()
