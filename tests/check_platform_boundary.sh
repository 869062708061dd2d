#!/usr/bin/env bash
# Fails when code outside src/platform reaches SDL or the C library's file
# calls directly: the platform layer is the only way to the machine.
src=$1
hits=$(grep -rnE '#include *[<"]SDL|\bfopen\(|\bstd::(i|o)?fstream\b|\bfreopen\(|\bopendir\(' "$src" \
  --include='*.cpp' --include='*.h' | grep -v "^$src/platform/")
if [ -n "$hits" ]; then
  echo "direct system access outside src/platform:"
  echo "$hits"
  exit 1
fi
echo "platform boundary holds"
