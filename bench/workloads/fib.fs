: fib dup 2 < if else dup 1- recurse swap 2 - recurse + then ; 33 fib . bye
