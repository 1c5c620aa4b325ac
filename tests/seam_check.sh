#!/bin/sh
# SDL may be included only by the front ends in platform/host/.
src=${1:?source folder}
hits=$(grep -rlE '#[[:space:]]*include[[:space:]]*[<"]SDL' "$src" | grep -v "/platform/host/" || true)
if [ -n "$hits" ]; then
  echo "SDL included outside platform/host:"
  echo "$hits"
  exit 1
fi
exit 0
