: count-up 0 begin 1+ dup 40000000 = until ; count-up . bye
