# The program's own update, fixed at build time: the manifest's address and the public key that
# the installers are signed with. Both empty by default, and such a build never looks for an
# update. Included by the shell's list; run alone with -P it only checks the two values.
#   KD_UPDATE_MANIFEST_URL  https address of the update manifest
#   KD_UPDATE_PUBLIC_KEY    a PEM file with the maker's ECDSA P-256 public key
# Sets KD_UPDATE_PUBLIC_KEY_PEM to the key's text.

if(NOT KD_UPDATE_MANIFEST_URL STREQUAL "" AND
   NOT KD_UPDATE_MANIFEST_URL MATCHES "^https://[A-Za-z0-9._~:/?#@!$&'()*+,;=%-]+$")
  message(FATAL_ERROR "KD_UPDATE_MANIFEST_URL must be an https address: ${KD_UPDATE_MANIFEST_URL}")
endif()

set(KD_UPDATE_PUBLIC_KEY_PEM "")
if(NOT KD_UPDATE_PUBLIC_KEY STREQUAL "")
  file(READ "${KD_UPDATE_PUBLIC_KEY}" KD_UPDATE_PUBLIC_KEY_PEM)
  # The signing half stays with the maker: it must never be built into the program.
  if(KD_UPDATE_PUBLIC_KEY_PEM MATCHES "PRIVATE KEY")
    message(FATAL_ERROR "KD_UPDATE_PUBLIC_KEY holds a private key: ${KD_UPDATE_PUBLIC_KEY}")
  endif()
  if(NOT KD_UPDATE_PUBLIC_KEY_PEM MATCHES "^-----BEGIN PUBLIC KEY-----[A-Za-z0-9+/=\r\n]+-----END PUBLIC KEY-----[\r\n]*$")
    message(FATAL_ERROR "KD_UPDATE_PUBLIC_KEY is not a PEM public key: ${KD_UPDATE_PUBLIC_KEY}")
  endif()
endif()

if(NOT KD_UPDATE_MANIFEST_URL STREQUAL "" AND KD_UPDATE_PUBLIC_KEY STREQUAL "")
  message(WARNING "KD_UPDATE_MANIFEST_URL without KD_UPDATE_PUBLIC_KEY: the update check stays off")
endif()
