# Writes the digest of a built module beside it (<module>.sha512), in the form `sha512sum -c` reads; the
# client refuses a module whose file does not match it. Run after every link of the module:
#   cmake -DMODULE=<file> -P module_digest.cmake
file(SHA512 "${MODULE}" digest)
get_filename_component(name "${MODULE}" NAME)
file(WRITE "${MODULE}.sha512.part" "${digest}  ${name}\n")
file(RENAME "${MODULE}.sha512.part" "${MODULE}.sha512")
