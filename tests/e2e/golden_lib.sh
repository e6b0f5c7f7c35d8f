# Sourced by the tests that compare pictures with golden ones; they set png_diff and work.

# same_as_golden GOLDEN SHOT REVIEW-DIR: true when SHOT equals GOLDEN exactly (size, palette,
# pixels); otherwise a FAIL line and a review picture (expected | actual | differences) in
# REVIEW-DIR.
same_as_golden() {
  local golden=$1 shot=$2 review=$3 name
  name=$(basename "$golden")
  "$png_diff" "$golden" "$shot" >"$work/diff.txt" && return 0
  mkdir -p "$review"
  "$png_diff" "$golden" "$shot" "$review/$name" >/dev/null
  echo "FAIL $name: $(tr '\n' ' ' <"$work/diff.txt")"
  echo "     review: $review/$name"
  return 1
}
