create s 40 chars allot  variable len  variable total
: append-xy  [char] x s len @ + c!  [char] y s len @ 1+ + c!  2 len +! ;
: find-yx ( -- pos )
  len @ 1 > if len @ 1- 0 do s i + c@ [char] y = s i 1+ + c@ [char] x = and
    if i 1+ unloop exit then loop then 0 ;
: run 0 len ! 0 total ! 600000 0 do append-xy len @ 40 = if 0 len ! then
  find-yx total +! loop total @ . ;
run bye
