#ZQAscii 1
[Data]
