s = ""
total = 0
for _ in range(600000):
    s = s + "xy"
    if len(s) == 40:
        s = ""
    total += s.find("yx") + 1
print(total)
