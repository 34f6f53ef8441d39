i = 0
while True:
    i += 1
    if i == 40000000:
        break
print(i)
